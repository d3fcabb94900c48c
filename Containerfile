# tarvel-batch in a container: Debian 12 slim with the Debian package
# installed (the README's Kubernetes recipe runs it). Make the package
# first, then build with the build folder as the context:
#   bash scripts/package.sh
#   podman build -t tarvel:1.0 -f Containerfile build   (or docker build)
FROM debian:bookworm-slim
ARG PACKAGE=tarvel_1.0_amd64.deb
COPY ${PACKAGE} /tmp/
RUN apt-get update \
 && apt-get install -y --no-install-recommends /tmp/${PACKAGE} \
 && rm -rf /var/lib/apt/lists/* /tmp/${PACKAGE}
ENTRYPOINT ["tarvel-batch"]
